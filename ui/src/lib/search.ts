import type { ComboboxItem, OptionsFilter } from '@mantine/core';

// Text as the search compares it: Turkish letter case (I/ı, İ/i), and
// letters with and without their marks (ç/c, ğ/g, ö/o, ş/s, ü/u) alike,
// so that "ist", "IST" and "İST" or "bogazici" and "BOĞAZİÇİ" meet.
export function fold(text: string): string {
  return text
    .toLocaleLowerCase('tr')
    .replace(/ı/g, 'i')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');
}

const words = (search: string) => fold(search).split(/\s+/).filter(Boolean);

// Every word of the search is somewhere in the label, in any order.
export function matches(label: string, search: string): boolean {
  const text = fold(label);
  return words(search).every((w) => text.includes(w));
}

// A list of many rows searched on the page: each row's text is folded once,
// when the list arrives, and on every keystroke only the search.
export function foldRows<T>(rows: readonly T[], text: (row: T) => string): { row: T; text: string }[] {
  return rows.map((row) => ({ row, text: fold(text(row)) }));
}

export function filterRows<T>(folded: readonly { row: T; text: string }[], search: string): T[] {
  const wanted = words(search);
  return wanted.length === 0 ? folded.map((f) => f.row) : folded.filter((f) => wanted.every((w) => f.text.includes(w))).map((f) => f.row);
}

export const foldedFilter: OptionsFilter = ({ options, search }) => {
  if (!search.trim()) return options;
  return options.filter((o) => 'value' in o && matches((o as ComboboxItem).label, search));
};
