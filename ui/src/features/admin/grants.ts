import type { Grants } from './api/role-permissions';

// A cell of a permission matrix: allowed, refused, or nothing of this level
// (a user override then inherits; a grant is not set).
export type CellState = 'allow' | 'deny' | 'none';

export const stateOf = (grants: Grants, key: string): CellState => (grants[key] === undefined ? 'none' : grants[key] ? 'allow' : 'deny');

const asInput = ([key, allowed]: [string, boolean]) => {
  const [module = '', action = ''] = key.split('|');
  return { module, action, allowed };
};

// The cells that differ from what is stored, as the service takes them.
export function changedGrants(value: Grants, stored: Grants) {
  return Object.entries(value)
    .filter(([key, allowed]) => stored[key] !== allowed)
    .map(asInput);
}

// Every set cell: the whole list of a user's overrides.
export function allGrants(value: Grants) {
  return Object.entries(value).map(asInput);
}

// The grants with one cell changed.
export function withCell(grants: Grants, key: string, state: CellState): Grants {
  const next = { ...grants };
  if (state === 'none') delete next[key];
  else next[key] = state === 'allow';
  return next;
}
