import { useTranslation } from 'react-i18next';

// Amounts, counts and dates as the user's language writes them.
export function useFormatters() {
  const { i18n } = useTranslation();
  const locale = i18n.language === 'en' ? 'en-GB' : 'tr-TR';
  const amount = new Intl.NumberFormat(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const integer = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 });
  const rate = new Intl.NumberFormat(locale, { maximumFractionDigits: 4 });
  return {
    // What this language writes between whole and fraction ("12,50" in Turkish).
    decimalSeparator: locale === 'tr-TR' ? ',' : '.',
    amount: (value: number | null, currency?: string) => (value === null ? '—' : `${amount.format(value)}${currency ? ` ${currency}` : ''}`),
    integer: (value: number) => integer.format(value),
    rate: (value: number) => rate.format(value),
    percent: (value: number) => `%${integer.format(value)}`,
    date: (value: string) => {
      const [y, m, d] = value.slice(0, 10).split('-');
      return y && m && d ? (locale === 'tr-TR' ? `${d}.${m}.${y}` : `${d}/${m}/${y}`) : value;
    },
  };
}
