import { DateInput, type DateInputProps } from '@mantine/dates';
import '@mantine/dates/styles.css';
import 'dayjs/locale/tr';
import { useTranslation } from 'react-i18next';
import { parseTypedDate } from '@/lib/dates/parse-date';

type DateFieldProps = Omit<DateInputProps, 'value' | 'onChange' | 'dateParser' | 'valueFormat'> & {
  // YYYY-MM-DD, or '' for none.
  value: string;
  onChange: (value: string) => void;
};

// A date typed day first (04.01.2027), as both our languages write it,
// whatever the browser's own language would make of a native date field;
// the calendar under it picks one with the mouse or the arrow keys.
export function DateField({ value, onChange, ...props }: DateFieldProps) {
  const { t, i18n } = useTranslation();
  const english = i18n.language === 'en';
  return (
    <DateInput
      {...props}
      locale={english ? 'en' : 'tr'}
      valueFormat={english ? 'DD/MM/YYYY' : 'DD.MM.YYYY'}
      placeholder={english ? 'dd/mm/yyyy' : 'gg.aa.yyyy'}
      dateParser={parseTypedDate}
      value={value || null}
      onChange={(v) => onChange(v ?? '')}
      firstDayOfWeek={1}
      classNames={{ day: 'date-field-day' }}
      popoverProps={{ withinPortal: true }}
      ariaLabels={{
        nextMonth: t('dates.nextMonth'),
        previousMonth: t('dates.previousMonth'),
        nextYear: t('dates.nextYear'),
        previousYear: t('dates.previousYear'),
        nextDecade: t('dates.nextDecade'),
        previousDecade: t('dates.previousDecade'),
      }}
    />
  );
}
