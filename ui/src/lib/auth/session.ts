import { paths } from '@/config/paths';
import { ApiError, UNREACHABLE, errorFromResponse, isPasswordChangeRequired } from '@/lib/api/errors';
import { readClaims, type Claims } from './claims';

// The access token lives in this object only (never in storage). The
// HttpOnly cookie mk_refresh renews it: once on a page load and once when a
// call answers 401. Each refresh spends the cookie's token, and the service
// refuses a spent token presented again (and revokes the whole login when
// it comes back after 10 s), so one cookie must never be sent twice: the
// refreshes of every tab of the browser run one at a time under a Web Lock,
// and the tab that refreshed hands the new token to the others over a
// BroadcastChannel, so they do not refresh with the same cookie.

export const REFRESH_LOCK = 'korvel-refresh';
export const SESSION_CHANNEL = 'korvel-session';
const REFRESH_PATH = '/api/auth/refresh';
// Calls that must not trigger a refresh of their own when refused.
const NO_RENEWAL = ['/api/auth/login', '/api/auth/refresh', '/api/auth/logout', '/api/password/reset'];

export interface LockManagerLike {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

export interface ChannelLike {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: MessageEvent) => void): void;
  close(): void;
}

export type SessionMessage = { type: 'token'; token: string } | { type: 'signed-out' };

export interface SessionDeps {
  fetch: (request: Request) => Promise<Response>;
  locks?: LockManagerLike | null;
  channel?: ChannelLike | null;
}

export interface SessionHandlers {
  // Where the page should go (the router's navigate).
  navigate?: (href: string) => void;
  // The page the user is on, path and query, remembered for after sign-in.
  currentLocation?: () => string;
  // A call was refused for a missing permission.
  onForbidden?: (request: Request) => void;
  // The session ended: by logout here or in another tab, or renewal failed.
  onSignedOut?: () => void;
}

export type RefreshOutcome = { token: string } | { error: ApiError };

export class Session {
  private token: string | null = null;
  private inflight: Promise<string | null> | null = null;
  private readonly listeners = new Set<() => void>();
  private handlers: SessionHandlers = {};
  private readonly deps: SessionDeps;
  lastRefreshError: ApiError | null = null;
  // True after a logout (here or in another tab) until the next sign-in:
  // the sign-in page then remembers no page to return to.
  signedOutByUser = false;

  constructor(deps: SessionDeps) {
    this.deps = deps;
    deps.channel?.addEventListener('message', (event) => this.receive(event.data as SessionMessage));
  }

  configure(handlers: SessionHandlers): void {
    this.handlers = { ...this.handlers, ...handlers };
  }

  getToken(): string | null {
    return this.token;
  }

  getClaims(): Claims | null {
    return readClaims(this.token);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // A token from a login or a password change: kept here and handed to the
  // other tabs, which share the cookie that came with it.
  signIn(token: string): void {
    this.signedOutByUser = false;
    this.set(token);
    this.deps.channel?.postMessage({ type: 'token', token } satisfies SessionMessage);
  }

  // Forgets the token here and in the other tabs (the logout revoked the
  // cookie they share).
  signOut(): void {
    this.signedOutByUser = true;
    this.set(null);
    this.deps.channel?.postMessage({ type: 'signed-out' } satisfies SessionMessage);
  }

  // A fresh access token from the cookie, or null when the cookie renews
  // nothing. `stale` is the token the caller found refused: when the session
  // already holds another one (renewed meanwhile here or in another tab),
  // that one is answered without spending the cookie again.
  refresh(stale: string | null = this.token): Promise<string | null> {
    if (this.token !== null && this.token !== stale) return Promise.resolve(this.token);
    if (this.inflight) return this.inflight;
    const run = async (): Promise<string | null> => {
      // Another tab may have renewed while this one waited for the lock.
      if (this.token !== null && this.token !== stale) return this.token;
      const outcome = await this.callRefresh();
      if ('token' in outcome) {
        this.lastRefreshError = null;
        this.signIn(outcome.token);
        return outcome.token;
      }
      this.lastRefreshError = outcome.error;
      this.set(null);
      return null;
    };
    const locks = this.deps.locks;
    const flight = (locks ? locks.request(REFRESH_LOCK, run) : run()).finally(() => {
      this.inflight = null;
    });
    this.inflight = flight;
    return flight;
  }

  // The fetch of the API client: the bearer on every call, one renewal and
  // one retry on a 401, and the page sent where a refusal leads.
  fetch = async (request: Request): Promise<Response> => {
    const url = new URL(request.url, 'http://page.invalid');
    const renewable = !NO_RENEWAL.includes(url.pathname);
    const retry = renewable ? request.clone() : null;
    const used = this.token;
    let response = await this.send(request, used);
    if (response.status === 401 && retry) {
      // The page the user is on, before a failed renewal drops the token
      // (and the page's guard leaves for sign-in).
      const from = this.handlers.currentLocation?.() ?? null;
      const fresh = await this.refresh(used);
      if (fresh === null) {
        this.expire(from);
        return response;
      }
      // Refused again with a fresh token: the refusal is about the call
      // itself (a wrong current password answers 401 too), not the session.
      response = await this.send(retry, fresh);
    }
    if (response.status === 403 && renewable) await this.refused(request, response);
    return response;
  };

  private async refused(request: Request, response: Response): Promise<void> {
    const text = await response.clone().text().catch(() => '');
    if (isPasswordChangeRequired(403, text)) {
      this.handlers.navigate?.(paths.auth.firstChange.getHref(this.handlers.currentLocation?.()));
    } else {
      this.handlers.onForbidden?.(request);
    }
  }

  private async send(request: Request, token: string | null): Promise<Response> {
    if (token) request.headers.set('Authorization', `Bearer ${token}`);
    try {
      return await this.deps.fetch(request);
    } catch (cause) {
      throw new ApiError(UNREACHABLE, cause instanceof Error ? cause.message : String(cause));
    }
  }

  private async callRefresh(): Promise<RefreshOutcome> {
    let response: Response;
    try {
      response = await this.deps.fetch(new Request(new URL(REFRESH_PATH, origin()), { method: 'POST', credentials: 'same-origin' }));
    } catch (cause) {
      return { error: new ApiError(UNREACHABLE, cause instanceof Error ? cause.message : String(cause)) };
    }
    if (!response.ok) return { error: await errorFromResponse(response) };
    try {
      const body = (await response.json()) as { success?: boolean; token?: unknown };
      if (typeof body.token === 'string' && body.token) return { token: body.token };
    } catch {
      // an answer that is not the documented JSON counts as a refusal
    }
    return { error: new ApiError(response.status, 'unexpected refresh answer') };
  }

  // Renewal failed while a call needed it: back to sign-in, remembering the
  // page the user was on.
  private expire(target: string | null): void {
    this.set(null);
    this.handlers.onSignedOut?.();
    this.handlers.navigate?.(paths.auth.login.getHref(target));
  }

  private receive(message: SessionMessage): void {
    if (message?.type === 'token' && typeof message.token === 'string') {
      this.set(message.token);
    } else if (message?.type === 'signed-out' && this.token !== null) {
      this.signedOutByUser = true;
      this.set(null);
      this.handlers.onSignedOut?.();
      this.handlers.navigate?.(paths.auth.login.getHref());
    }
  }

  private set(token: string | null): void {
    if (token === this.token) return;
    this.token = token;
    for (const listener of this.listeners) listener();
  }
}

function origin(): string {
  return typeof window !== 'undefined' && window.location ? window.location.origin : 'http://localhost';
}

// The session of this tab.
export function createBrowserSession(): Session {
  const locks = typeof navigator !== 'undefined' && 'locks' in navigator ? (navigator.locks as LockManagerLike) : null;
  const channel = typeof BroadcastChannel !== 'undefined' ? new BroadcastChannel(SESSION_CHANNEL) : null;
  return new Session({ fetch: (input) => globalThis.fetch(input), locks, channel });
}
