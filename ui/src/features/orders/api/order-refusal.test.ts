import { describe, expect, it } from 'vitest';
import { ApiError } from '@/lib/api/errors';
import { LineRefusal, unwrapWrite } from './order-refusal';

const answer = (status: number, error: unknown) => ({ error, response: new Response('', { status }) });

describe('the answer of an order write', () => {
  it('is its data when the order was stored', () => {
    expect(unwrapWrite({ data: { orderID: 'x' }, response: new Response('{}', { status: 200 }) })).toEqual({ orderID: 'x' });
  });

  it('names the refused line of a JSON refusal', () => {
    const body = { code: 'INVALID_ITEM_VARIANT', message: 'Tanımsız ürün kombinasyonu', clientKey: 'A|BYZ||XXXL', itemCode: 'A' };
    expect(() => unwrapWrite(answer(400, body))).toThrow(
      expect.objectContaining({ name: 'LineRefusal', status: 400, code: 'INVALID_ITEM_VARIANT', clientKey: 'A|BYZ||XXXL', detail: 'Tanımsız ürün kombinasyonu' }),
    );
  });

  it.each<[string, number, unknown]>([
    ['a plain-text 400 (an unreadable date)', 400, 'OrderDate okunamadı\n'],
    ['a refusal of the market', 403, 'Bu müşteri için sipariş yetkiniz yok: ANK 2001\n'],
    ['a failed update', 500, { code: 'ORDER_UPDATE_FAILED', message: 'Sipariş güncellenemedi' }],
  ])('is a plain error for %s', (_name, status, error) => {
    try {
      unwrapWrite(answer(status, error));
      expect.unreachable();
    } catch (e) {
      expect(e).toBeInstanceOf(ApiError);
      expect(e).not.toBeInstanceOf(LineRefusal);
      expect((e as ApiError).status).toBe(status);
    }
  });
});
