import { describe, expect, it } from 'vitest';
import { paths, safeRedirect } from './paths';

describe('where sign-in leads afterwards', () => {
  it.each([
    ['/orders?search=abc', '/orders?search=abc'],
    [null, '/'],
    ['https://elsewhere.example/', '/'],
    ['//elsewhere.example/x', '/'],
    ['/\\elsewhere.example', '/'],
  ])('%s → %s', (target, expected) => {
    expect(safeRedirect(target)).toBe(expected);
  });

  it('remembers the page in the sign-in link, but not the home page or sign-in itself', () => {
    expect(paths.auth.login.getHref('/orders?search=a b')).toBe('/login?redirectTo=%2Forders%3Fsearch%3Da%20b');
    expect(paths.auth.login.getHref('/')).toBe('/login');
    expect(paths.auth.login.getHref('/login?redirectTo=%2Forders')).toBe('/login');
  });

  it('leads to the first change once, however often it is passed through', () => {
    expect(paths.auth.firstChange.getHref('/orders')).toBe('/password-change?redirectTo=%2Forders');
    expect(paths.auth.firstChange.getHref('/password-change?redirectTo=%2Forders')).toBe('/password-change?redirectTo=%2Forders');
    expect(paths.auth.firstChange.getHref('/password-change')).toBe('/password-change');
  });
});
