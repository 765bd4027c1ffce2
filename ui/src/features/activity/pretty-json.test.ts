import { describe, expect, it } from 'vitest';
import { userChoiceOf } from './api/get-user-choices';
import { prettyJson } from './pretty-json';

describe('a change image', () => {
  it.each([
    ['{"changes": [{"after": true, "module": "order"}]}', '{\n  "changes": [\n    {\n      "after": true,\n      "module": "order"\n    }\n  ]\n}'],
    ['', ''],
    ['  ', ''],
    ['not json {', 'not json {'],
  ])('%j is laid out to be read', (stored, shown) => {
    expect(prettyJson(stored)).toBe(shown);
  });
});

describe('the user suggestions', () => {
  it.each([
    ['admin - Kemal Aydın', { username: 'admin', fullName: 'Kemal Aydın' }],
    ['ayse.demir - Ayşe - Demir', { username: 'ayse.demir', fullName: 'Ayşe - Demir' }],
    ['selin.koc', { username: 'selin.koc', fullName: '' }],
  ])('take the user name from %j', (title, choice) => {
    expect(userChoiceOf(title)).toEqual(choice);
  });
});
