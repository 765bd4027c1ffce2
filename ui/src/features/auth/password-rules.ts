// The service's password policy, shown while the user types: the same
// checks in the same order, so that what the page accepts the service
// accepts too.
export type PasswordRule = 'length' | 'upper' | 'lower' | 'digit' | 'other' | 'max';

const encoder = new TextEncoder();
const bytes = (s: string) => encoder.encode(s).length;

// The service trims ASCII white space (space, tab, line breaks, form feed,
// vertical tab) before it counts.
const trimSpace = (s: string) => s.replace(/^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g, '');

export function passwordRules(candidate: string): Record<PasswordRule, boolean> {
  const p = trimSpace(candidate);
  return {
    length: bytes(p) >= 8,
    upper: /[A-Z]/.test(p),
    lower: /[a-z]/.test(p),
    digit: /[0-9]/.test(p),
    other: /[^A-Za-z0-9]/.test(p),
    max: bytes(candidate) <= 72,
  };
}

export const PASSWORD_RULES: readonly PasswordRule[] = ['length', 'upper', 'lower', 'digit', 'other', 'max'];

export function meetsPasswordRules(candidate: string): boolean {
  const met = passwordRules(candidate);
  return PASSWORD_RULES.every((rule) => met[rule]);
}
