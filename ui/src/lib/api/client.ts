import createClient from 'openapi-fetch';
import { createBrowserSession, type Session } from '@/lib/auth/session';
import type { paths } from './schema';

// The session of this tab and the typed client of the service's API: every
// route, parameter and answer comes from api/openapi.json, so a call that
// does not fit the description does not compile.
export const session: Session = createBrowserSession();

export function createApiClient(s: Session, baseUrl = '') {
  return createClient<paths>({ baseUrl, fetch: s.fetch, credentials: 'same-origin' });
}

export const api = createApiClient(session);
export type ApiClient = ReturnType<typeof createApiClient>;
