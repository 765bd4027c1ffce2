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

export function matches(label: string, search: string): boolean {
  const words = fold(search).split(/\s+/).filter(Boolean);
  const text = fold(label);
  return words.every((w) => text.includes(w));
}

export const foldedFilter: OptionsFilter = ({ options, search }) => {
  if (!search.trim()) return options;
  return options.filter((o) => 'value' in o && matches((o as ComboboxItem).label, search));
};
