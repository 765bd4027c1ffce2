import { describe, expect, it } from 'vitest';
import { allGrants, changedGrants, stateOf, withCell } from './grants';

const stored = { 'order|view': true, 'order|export': false };

describe('a permission matrix being edited', () => {
  it('sends only the grants that changed, as the service merges them into what it holds', () => {
    let value = withCell(stored, 'order|export', 'allow');
    value = withCell(value, 'finance|view', 'deny');
    value = withCell(value, 'order|view', 'allow');
    expect(changedGrants(value, stored)).toEqual([
      { module: 'order', action: 'export', allowed: true },
      { module: 'finance', action: 'view', allowed: false },
    ]);
  });

  it('sends every set override, since saving them replaces them all; an inherited one is left out', () => {
    const value = withCell(stored, 'order|view', 'none');
    expect(stateOf(value, 'order|view')).toBe('none');
    expect(allGrants(value)).toEqual([{ module: 'order', action: 'export', allowed: false }]);
  });

  it('reads a cell as allowed, refused or not set', () => {
    expect(['order|view', 'order|export', 'user|view'].map((k) => stateOf(stored, k))).toEqual(['allow', 'deny', 'none']);
  });
});
