// A refused or failed call: the status, and the service's own text (its
// error bodies are plain text, one message and a line break) as detail.
export class ApiError extends Error {
  readonly status: number;
  readonly detail: string;
  readonly retryAfterSeconds: number | null;

  constructor(status: number, detail: string, retryAfterSeconds: number | null = null) {
    super(detail ? `HTTP ${status}: ${detail}` : `HTTP ${status}`);
    this.name = 'ApiError';
    this.status = status;
    this.detail = detail;
    this.retryAfterSeconds = retryAfterSeconds;
  }
}

// The service could not be reached at all (no answer, the network is down).
export const UNREACHABLE = 0;

export const PASSWORD_CHANGE_REQUIRED_TEXT = 'parola değişikliği gerekli';

export function isPasswordChangeRequired(status: number, detail: string): boolean {
  return status === 403 && detail.toLocaleLowerCase('tr').includes(PASSWORD_CHANGE_REQUIRED_TEXT);
}

function detailOf(error: unknown): string {
  if (typeof error === 'string') return error.trim();
  if (error && typeof error === 'object' && 'message' in error && typeof error.message === 'string') return error.message;
  return error === undefined || error === null ? '' : JSON.stringify(error);
}

function retryAfter(response: Response): number | null {
  const value = response.headers.get('Retry-After');
  return value && /^[0-9]+$/.test(value) ? Number(value) : null;
}

// The data of an openapi-fetch answer, or an ApiError for anything else.
export function unwrap<T>(result: { data?: T; error?: unknown; response: Response }): T {
  if (result.response.ok && result.error === undefined) return result.data as T;
  throw new ApiError(result.response.status, detailOf(result.error), retryAfter(result.response));
}

export async function errorFromResponse(response: Response): Promise<ApiError> {
  let text = '';
  try {
    text = (await response.text()).trim();
  } catch {
    // the body could not be read; the status alone says enough
  }
  return new ApiError(response.status, text, retryAfter(response));
}

export type ErrorContext = 'login' | 'password' | 'default';

// The translation key of our own sentence for an error.
export function errorMessageKey(error: unknown, context: ErrorContext = 'default'): string {
  if (!(error instanceof ApiError)) return 'errors.unexpected';
  switch (error.status) {
    case UNREACHABLE:
    case 502:
    case 504:
      return 'errors.unreachable';
    case 401:
      if (context === 'login') return 'errors.loginRefused';
      if (context === 'password') return 'errors.currentPasswordWrong';
      return 'errors.sessionExpired';
    case 403:
      return isPasswordChangeRequired(error.status, error.detail) ? 'errors.passwordChangeRequired' : 'errors.forbidden';
    case 404:
      return 'errors.notFound';
    case 400:
    case 422:
      return context === 'password' ? 'errors.passwordRejected' : 'errors.invalid';
    case 429:
      return 'errors.tooManyAttempts';
    case 503:
      return 'errors.busy';
    case 500:
      return 'errors.server';
    default:
      return 'errors.unexpected';
  }
}
