import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { ACTIVITY_CATEGORIES, NO_FILTERS, apiQuery, readView, typesOf, viewParams, type ActivityView } from './filters';
import { DAY_MICROS, toMicros } from './timestamps';

beforeAll(() => {
  vi.stubEnv('TZ', 'Europe/Istanbul');
});
afterAll(() => {
  vi.unstubAllEnvs();
});

const view = (over: Partial<Omit<ActivityView, 'filters'>> & { filters?: Partial<ActivityView['filters']> } = {}): ActivityView => ({
  page: 1,
  until: null,
  ...over,
  filters: { ...NO_FILTERS, ...over.filters },
});

// Where the service stops: it lists entries before date_to plus 24 hours.
const serviceEnd = (dateTo: string | undefined) => (dateTo === undefined ? null : toMicros(dateTo)! + DAY_MICROS);

describe('the address of the activity list', () => {
  it('keeps every filter, the page and the pin through a reload', () => {
    const shared = view({
      filters: { user: 'ayse', role: 'sales', category: 'permission', type: 'user_permission_change', target: '/api/users/1000001', success: 'false', from: '2027-01-01', to: '2027-01-04' },
      page: 3,
      until: '2027-01-04T15:49:30.293617Z',
    });
    expect(readView(new URLSearchParams(viewParams(shared).toString()))).toEqual(shared);
  });

  it('is the bare path for the plain list', () => {
    expect(viewParams(view()).toString()).toBe('');
  });

  it.each([
    ['page=0', { page: 1 }],
    ['page=2.5', { page: 1 }],
    ['page=-3', { page: 1 }],
    ['success=yes', { filters: { ...NO_FILTERS } }],
    ['from=2027-02-30&to=04.01.2027', { filters: { ...NO_FILTERS } }],
    ['until=yesterday', { until: null }],
    ['user=%20ayse%20', { filters: { ...NO_FILTERS, user: 'ayse' } }],
  ])('reads %s as a user could not have meant otherwise', (search, expected) => {
    expect(readView(new URLSearchParams(search))).toMatchObject(expected);
  });
});

describe('what the service is asked', () => {
  it('pages by 50 and sends only the filters that are set', () => {
    expect(apiQuery(view({ page: 2 }))).toEqual({ page: 2, limit: 50 });
    expect(apiQuery(view({ filters: { user: 'ayse', success: 'false', category: 'nav' } }))).toEqual({
      page: 1,
      limit: 50,
      username: 'ayse',
      success: 'false',
      action_category: 'nav',
    });
  });

  it('takes in both chosen days whole, in the local time', () => {
    const q = apiQuery(view({ filters: { from: '2027-01-04', to: '2027-01-04' } }));
    expect(q.date_from).toBe('2027-01-03T21:00:00.000000Z');
    expect(serviceEnd(q.date_to)).toBe(toMicros('2027-01-04T21:00:00Z'));
  });

  const pinned = '2027-01-04T15:49:30.293617Z';
  it.each([
    ['just after the pinned entry, without a last day', '', toMicros(pinned)! + 1],
    ['just after the pinned entry, before the end of the last day', '2027-01-04', toMicros(pinned)! + 1],
    ['at the end of the last day, before the pinned entry', '2027-01-03', toMicros('2027-01-03T21:00:00Z')],
  ])('ends %s', (_, to, end) => {
    expect(serviceEnd(apiQuery(view({ filters: { to }, until: pinned })).date_to)).toBe(end);
  });
});

describe('the types offered', () => {
  it('are those of the chosen category, or all without one', () => {
    expect(typesOf('permission')).toEqual(['user_permission_change']);
    expect(typesOf('role_permission')).toEqual(['role_permission_change', 'role_department_permission_change']);
    expect(typesOf('')).toHaveLength(9);
    expect(typesOf('unknown')).toEqual(ACTIVITY_CATEGORIES.flatMap((c) => typesOf(c)));
  });
});
