import type { paths } from '@/lib/api/schema';
import { DAY_MICROS, fromMicros, localDayStartMicros, toMicros } from './timestamps';

export type ActivityLogQuery = NonNullable<paths['/api/activity-logs']['get']['parameters']['query']>;

// Small pages keep the answer quick on a log of millions: the service
// counts the whole match, but reads and sends only the page.
export const PAGE_SIZE = 50;

// What the system writes into the log, by category. The service matches
// both exactly, so the page offers these rather than free text; a value
// from a shared link that is not among them is still offered as it is.
export const ACTIVITY_TYPES = {
  nav: ['route_access'],
  auth: ['force_password_change_started', 'force_password_change_completed'],
  security: ['LEGACY_USER_MIGRATED', 'ADMIN_PASSWORD_RESET'],
  user_admin: ['role_change'],
  role_permission: ['role_permission_change', 'role_department_permission_change'],
  permission: ['user_permission_change'],
} as const satisfies Record<string, readonly string[]>;

export type ActivityCategory = keyof typeof ACTIVITY_TYPES;
export type ActivityType = (typeof ACTIVITY_TYPES)[ActivityCategory][number];
export const ACTIVITY_CATEGORIES = Object.keys(ACTIVITY_TYPES) as ActivityCategory[];

export const isActivityCategory = (value: string): value is ActivityCategory => value in ACTIVITY_TYPES;
export const isActivityType = (value: string): value is ActivityType =>
  ACTIVITY_CATEGORIES.some((c) => (ACTIVITY_TYPES[c] as readonly string[]).includes(value));

// The types a category holds; every type without one.
export function typesOf(category: string): readonly ActivityType[] {
  return isActivityCategory(category) ? ACTIVITY_TYPES[category] : ACTIVITY_CATEGORIES.flatMap((c) => ACTIVITY_TYPES[c]);
}

export interface ActivityFilters {
  // Any piece of the user name, in any letter case.
  user: string;
  // The user's current role code.
  role: string;
  category: string;
  type: string;
  // Any piece of the target (a path, a column name), in any letter case.
  target: string;
  success: '' | 'true' | 'false';
  // Calendar days (YYYY-MM-DD) in the browser's time zone, both included.
  from: string;
  to: string;
}

// The list as the address holds it. `until` pins the pages to the entries
// written up to the newest one seen when paging began: every request adds
// an entry, the page's own too, and without it each next page would start
// with rows the previous one already showed.
export interface ActivityView {
  filters: ActivityFilters;
  page: number;
  until: string | null;
}

export const NO_FILTERS: ActivityFilters = { user: '', role: '', category: '', type: '', target: '', success: '', from: '', to: '' };

const TEXT_KEYS = ['user', 'role', 'category', 'type', 'target'] as const;

export function readView(params: URLSearchParams): ActivityView {
  const text = (key: string) => (params.get(key) ?? '').trim();
  const day = (key: string) => (localDayStartMicros(text(key)) === null ? '' : text(key));
  const success = text('success');
  const page = text('page');
  const until = text('until');
  return {
    filters: {
      ...(Object.fromEntries(TEXT_KEYS.map((k) => [k, text(k)])) as Pick<ActivityFilters, (typeof TEXT_KEYS)[number]>),
      success: success === 'true' || success === 'false' ? success : '',
      from: day('from'),
      to: day('to'),
    },
    page: /^[1-9][0-9]{0,8}$/.test(page) ? Number(page) : 1,
    until: toMicros(until) === null ? null : until,
  };
}

// Only what is set, so that the plain list has the plain address.
export function viewParams({ filters, page, until }: ActivityView): URLSearchParams {
  const q = new URLSearchParams();
  for (const [key, value] of Object.entries(filters)) if (value.trim()) q.set(key, value.trim());
  if (page > 1) q.set('page', String(page));
  if (until) q.set('until', until);
  return q;
}

export const hasFilters = (filters: ActivityFilters) => Object.values(filters).some((v) => v.trim() !== '');

// What the service is asked. Its date_to takes in the 24 hours after the
// time given, so the upper bound (the end of the last day, or just after
// the pinned entry, whichever is earlier) goes out a day early.
export function apiQuery({ filters: f, page, until }: ActivityView): ActivityLogQuery {
  const q: ActivityLogQuery = { page, limit: PAGE_SIZE };
  if (f.user) q.username = f.user;
  if (f.role) q.role_code = f.role;
  if (f.category) q.action_category = f.category;
  if (f.type) q.action_type = f.type;
  if (f.target) q.action_target = f.target;
  if (f.success) q.success = f.success;
  const from = localDayStartMicros(f.from);
  if (from !== null) q.date_from = fromMicros(from);
  const pinned = until ? toMicros(until) : null;
  // Strictly before the bound: the pinned entry itself stays in.
  const ends = [localDayStartMicros(f.to, 1), pinned === null ? null : pinned + 1].filter((b): b is number => b !== null);
  if (ends.length) q.date_to = fromMicros(Math.min(...ends) - DAY_MICROS);
  return q;
}
