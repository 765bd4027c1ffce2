import { ApiError, unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

type ValidationError = components['schemas']['ValidationError'];

// A line the service refused by name (a variant that does not exist, an
// invoiced line that may not go): the client key tells the page which
// cell to mark.
export class LineRefusal extends ApiError {
  readonly code: ValidationError['code'];
  readonly clientKey: string;

  constructor(status: number, body: ValidationError) {
    super(status, body.message);
    this.name = 'LineRefusal';
    this.code = body.code;
    this.clientKey = body.clientKey ?? '';
  }
}

function isValidationError(error: unknown): error is ValidationError {
  return !!error && typeof error === 'object' && 'code' in error && 'message' in error && typeof error.message === 'string';
}

// The data of a write, a LineRefusal for a refused line, else an ApiError.
export function unwrapWrite<T>(result: { data?: T; error?: unknown; response: Response }): T {
  if (!result.response.ok && result.response.status === 400 && isValidationError(result.error)) {
    throw new LineRefusal(400, result.error);
  }
  return unwrap(result);
}
