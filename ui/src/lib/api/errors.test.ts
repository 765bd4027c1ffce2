import { describe, expect, it } from 'vitest';
import { ApiError, errorMessageKey, unwrap, type ErrorContext } from './errors';

describe('our sentence for an error', () => {
  it.each<[string, unknown, ErrorContext, string]>([
    ['refused sign-in', new ApiError(401, 'Kullanıcı adı veya parola hatalı'), 'login', 'errors.loginRefused'],
    ['expired session', new ApiError(401, 'token expired'), 'default', 'errors.sessionExpired'],
    ['wrong current password', new ApiError(401, 'mevcut şifre hatalı'), 'password', 'errors.currentPasswordWrong'],
    ['missing permission', new ApiError(403, 'forbidden'), 'default', 'errors.forbidden'],
    ['required password change', new ApiError(403, 'Parola değişikliği gerekli'), 'default', 'errors.passwordChangeRequired'],
    ['too many attempts', new ApiError(429, 'too many failed logins'), 'login', 'errors.tooManyAttempts'],
    ['busy password lane', new ApiError(503, 'busy'), 'login', 'errors.busy'],
    ['unreachable service', new ApiError(0, 'Failed to fetch'), 'default', 'errors.unreachable'],
    ['gateway without a service', new ApiError(502, ''), 'default', 'errors.unreachable'],
    ['policy refusal', new ApiError(422, 'Parola en az 1 rakam içermeli'), 'password', 'errors.passwordRejected'],
    ['not found', new ApiError(404, 'Sipariş bulunamadı'), 'default', 'errors.notFound'],
    ['failure on the service', new ApiError(500, 'Sipariş listesi alınamadı'), 'default', 'errors.server'],
    ['anything else thrown', new Error('boom'), 'default', 'errors.unexpected'],
  ])('%s', (_name, error, context, key) => {
    expect(errorMessageKey(error, context)).toBe(key);
  });
});

describe('unwrap', () => {
  it('answers the data of a success', () => {
    expect(unwrap({ data: [1], response: new Response('[1]', { status: 200 }) })).toEqual([1]);
  });

  it("throws the status with the service's text trimmed and Retry-After read", () => {
    const response = new Response('', { status: 429, headers: { 'Retry-After': '42' } });
    try {
      unwrap({ error: 'too many failed logins\n', response });
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(ApiError);
      expect(error).toMatchObject({ status: 429, detail: 'too many failed logins', retryAfterSeconds: 42 });
    }
  });

  it('takes the message of a JSON refusal', () => {
    const response = new Response('', { status: 400 });
    expect(() => unwrap({ error: { code: 'INVALID_ITEM_VARIANT', message: 'Geçersiz varyant' }, response })).toThrow(
      expect.objectContaining({ detail: 'Geçersiz varyant' }),
    );
  });
});
