import { describe, expect, it, vi } from 'vitest';
import { ApiError } from '@/lib/api/errors';
import { Session, type ChannelLike, type LockManagerLike } from './session';

// A stand-in for the service as the browser sees it: one cookie jar shared
// by every tab, refresh tokens that are spent on use, access tokens that
// work until the test expires them.
function fakeService({ refreshFails = false } = {}) {
  let next = 1;
  const state = {
    cookie: 'r0' as string | null,
    spent: new Set<string>(),
    validTokens: new Set<string>(),
    refreshCalls: 0,
    replays: 0,
    seen: [] as { path: string; bearer: string | null }[],
  };
  let releaseRefresh: (() => void) | null = null;
  let refreshGate: Promise<void> | null = null;

  const fetch = vi.fn(async (request: Request): Promise<Response> => {
    const path = new URL(request.url).pathname;
    const bearer = request.headers.get('Authorization')?.replace(/^Bearer /, '') ?? null;
    state.seen.push({ path, bearer });
    // Let every call started in the same turn reach the service first.
    await new Promise((r) => setTimeout(r, 0));
    if (path === '/api/auth/refresh') {
      state.refreshCalls++;
      const presented = state.cookie;
      if (refreshGate) await refreshGate;
      if (presented === null || state.spent.has(presented)) {
        if (presented !== null) state.replays++;
        return new Response('refresh token geçersiz\n', { status: 401 });
      }
      state.spent.add(presented);
      if (refreshFails) {
        state.cookie = null;
        return new Response('refresh token geçersiz\n', { status: 401 });
      }
      state.cookie = `r${next}`;
      const token = `t${next++}`;
      state.validTokens.add(token);
      return Response.json({ success: true, token });
    }
    if (path === '/api/password/change') {
      return new Response('mevcut şifre hatalı\n', { status: 401 });
    }
    if (path === '/api/orders/special') return new Response('Parola değişikliği gerekli\n', { status: 403 });
    if (path === '/api/users/list') return new Response('forbidden\n', { status: 403 });
    if (!bearer || !state.validTokens.has(bearer)) return new Response('token expired\n', { status: 401 });
    return Response.json([{ path, bearer }]);
  });

  return {
    state,
    fetch,
    issue(token: string) {
      state.validTokens.add(token);
    },
    expireAll() {
      state.validTokens.clear();
    },
    holdRefreshes() {
      refreshGate = new Promise((r) => (releaseRefresh = r));
    },
    releaseRefreshes() {
      releaseRefresh?.();
      refreshGate = null;
    },
  };
}

// Web Locks as the browser grants them: one holder of a name at a time,
// the others in the order they asked.
function fakeLocks(): LockManagerLike {
  const tails = new Map<string, Promise<unknown>>();
  return {
    request<T>(name: string, callback: () => Promise<T>): Promise<T> {
      const previous = tails.get(name) ?? Promise.resolve();
      const run = previous.then(() => callback());
      tails.set(
        name,
        run.catch(() => undefined),
      );
      return run;
    },
  };
}

// BroadcastChannel between tabs: a message reaches every other channel of
// the name, never the sender; `delay` holds delivery back.
function fakeChannels(delay: 'microtask' | 'late' = 'microtask') {
  const channels: { listeners: ((e: MessageEvent) => void)[] }[] = [];
  return () => {
    const me = { listeners: [] as ((e: MessageEvent) => void)[] };
    channels.push(me);
    const channel: ChannelLike = {
      postMessage(message) {
        for (const other of channels) {
          if (other === me) continue;
          const deliver = () => other.listeners.forEach((l) => l({ data: message } as MessageEvent));
          if (delay === 'microtask') queueMicrotask(deliver);
          else setTimeout(deliver, 5);
        }
      },
      addEventListener(_type, listener) {
        me.listeners.push(listener);
      },
      close() {},
    };
    return channel;
  };
}

const ordersRequest = () => new Request('http://localhost/api/orders/list');

function tab(service: ReturnType<typeof fakeService>, locks: LockManagerLike | null, channel: ChannelLike, location = '/orders?search=abc') {
  const session = new Session({ fetch: service.fetch, locks, channel });
  const navigate = vi.fn();
  const onSignedOut = vi.fn();
  const onForbidden = vi.fn();
  session.configure({ navigate, currentLocation: () => location, onSignedOut, onForbidden });
  return { session, navigate, onSignedOut, onForbidden };
}

describe('the session of a tab', () => {
  // Without Web Locks (a page outside a secure context) the tab still
  // renews once by itself.
  it.each([
    ['with Web Locks', fakeLocks],
    ['without Web Locks', () => null],
  ])('renews once for two calls refused at the same time, and retries both with the new token (%s)', async (_name, locks) => {
    const service = fakeService();
    const { session, navigate } = tab(service, locks(), fakeChannels()());
    service.issue('old');
    session.signIn('old');
    service.expireAll();

    const [a, b] = await Promise.all([session.fetch(ordersRequest()), session.fetch(ordersRequest())]);

    expect([a.status, b.status]).toEqual([200, 200]);
    expect(service.state.refreshCalls).toBe(1);
    expect(session.getToken()).toBe('t1');
    const retried = service.state.seen.filter((s) => s.path === '/api/orders/list' && s.bearer === 't1');
    expect(retried).toHaveLength(2);
    expect(navigate).not.toHaveBeenCalled();
  });

  it('does not renew again for a late refusal of the token it already replaced', async () => {
    const service = fakeService();
    const { session } = tab(service, fakeLocks(), fakeChannels()());
    service.expireAll();
    expect(await session.refresh(null)).toBe('t1');

    // A call sent with the old token is answered 401 after the renewal.
    await expect(session.refresh('old')).resolves.toBe('t1');
    expect(service.state.refreshCalls).toBe(1);
  });

  it('renews on a page load and shares one flight between callers', async () => {
    const service = fakeService();
    const { session } = tab(service, fakeLocks(), fakeChannels()());
    const [a, b] = await Promise.all([session.refresh(null), session.refresh(null)]);
    expect([a, b]).toEqual(['t1', 't1']);
    expect(service.state.refreshCalls).toBe(1);
  });

  it('sends the user to sign-in, remembering the page, when renewal fails', async () => {
    const service = fakeService({ refreshFails: true });
    let here = '/orders?search=abc';
    const session = new Session({ fetch: service.fetch, locks: fakeLocks(), channel: fakeChannels()() });
    const navigate = vi.fn();
    const onSignedOut = vi.fn();
    session.configure({ navigate, currentLocation: () => here, onSignedOut });
    service.issue('old');
    session.signIn('old');
    service.expireAll();
    // The page's guard leaves for sign-in as soon as the token is gone.
    session.subscribe(() => {
      if (session.getToken() === null) here = '/login?redirectTo=%2Forders%3Fsearch%3Dabc';
    });

    const response = await session.fetch(ordersRequest());

    expect(response.status).toBe(401);
    expect(session.getToken()).toBeNull();
    expect(onSignedOut).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith('/login?redirectTo=%2Forders%3Fsearch%3Dabc');
    expect(session.lastRefreshError).toBeInstanceOf(ApiError);
    expect(session.lastRefreshError?.status).toBe(401);
  });

  it('keeps the session when a call is refused 401 again after a successful renewal', async () => {
    const service = fakeService();
    const { session, navigate, onSignedOut } = tab(service, fakeLocks(), fakeChannels()());
    service.issue('old');
    session.signIn('old');

    const response = await session.fetch(new Request('http://localhost/api/password/change', { method: 'POST', body: '{}' }));

    expect(response.status).toBe(401);
    expect(await response.text()).toBe('mevcut şifre hatalı\n');
    expect(session.getToken()).toBe('t1');
    expect(navigate).not.toHaveBeenCalled();
    expect(onSignedOut).not.toHaveBeenCalled();
  });

  it.each([
    ['a required password change leads to the first-change page', '/api/orders/special', '/password-change?redirectTo=%2Forders%3Fsearch%3Dabc', 0],
    ['a missing permission asks for the grants again', '/api/users/list', null, 1],
  ])('on 403: %s', async (_name, path, href, forbidden) => {
    const service = fakeService();
    const { session, navigate, onForbidden } = tab(service, fakeLocks(), fakeChannels()());
    service.issue('tok');
    session.signIn('tok');

    const response = await session.fetch(new Request(`http://localhost${path}`));

    expect(response.status).toBe(403);
    if (href) expect(navigate).toHaveBeenCalledWith(href);
    else expect(navigate).not.toHaveBeenCalled();
    expect(onForbidden).toHaveBeenCalledTimes(forbidden);
    expect(session.getToken()).toBe('tok');
  });

  it('never asks for a renewal of its own on a refused login', async () => {
    const service = fakeService();
    const { session } = tab(service, fakeLocks(), fakeChannels()());
    const response = await session.fetch(new Request('http://localhost/api/auth/login', { method: 'POST', body: '{}' }));
    expect(response.status).toBe(401);
    expect(service.state.refreshCalls).toBe(0);
  });

  it('reports an unreachable service as an error of its own', async () => {
    const session = new Session({ fetch: () => Promise.reject(new TypeError('Failed to fetch')) });
    await expect(session.fetch(ordersRequest())).rejects.toMatchObject({ name: 'ApiError', status: 0 });
  });
});

describe('the sessions of several tabs', () => {
  it('renew once between them: the tab that renewed hands the token to the others', async () => {
    const service = fakeService();
    const locks = fakeLocks();
    const channel = fakeChannels('microtask');
    const a = tab(service, locks, channel());
    const b = tab(service, locks, channel());
    service.issue('old');
    a.session.signIn('old');
    await Promise.resolve();
    expect(b.session.getToken()).toBe('old');
    service.expireAll();

    const [ra, rb] = await Promise.all([a.session.fetch(ordersRequest()), b.session.fetch(ordersRequest())]);

    expect([ra.status, rb.status]).toEqual([200, 200]);
    expect(service.state.refreshCalls).toBe(1);
    expect(service.state.replays).toBe(0);
    expect(a.session.getToken()).toBe('t1');
    expect(b.session.getToken()).toBe('t1');
  });

  it('never present one cookie twice, even when the other tab hears of the new token late', async () => {
    const service = fakeService();
    const locks = fakeLocks();
    const channel = fakeChannels('late');
    const tabs = [tab(service, locks, channel()), tab(service, locks, channel()), tab(service, locks, channel())];
    service.holdRefreshes();

    const flights = tabs.map((t) => t.session.refresh(null));
    await new Promise((r) => setTimeout(r, 10));
    service.releaseRefreshes();
    const tokens = await Promise.all(flights);

    expect(service.state.replays).toBe(0);
    expect(tokens.every((t) => t !== null)).toBe(true);
  });

  it('sign out together: a logout in one tab ends the others', async () => {
    const service = fakeService();
    const locks = fakeLocks();
    const channel = fakeChannels('microtask');
    const a = tab(service, locks, channel());
    const b = tab(service, locks, channel());
    a.session.signIn('tok');
    await Promise.resolve();

    a.session.signOut();
    await Promise.resolve();

    expect(b.session.getToken()).toBeNull();
    expect(b.onSignedOut).toHaveBeenCalledTimes(1);
    expect(b.navigate).toHaveBeenCalledWith('/login');
  });
});
