// The activity log's times: the service writes them as RFC 3339 in UTC
// with microseconds, and its own order and bounds are that exact; a
// JavaScript Date keeps milliseconds only. So bounds are reckoned in whole
// microseconds since the epoch (well within a double's exact integers), and
// only what is shown goes through a Date.

export const DAY_MICROS = 86_400_000_000;

const RFC3339 = /^(\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2})(?:\.(\d+))?([Zz]|[+-]\d{2}:\d{2})$/;

// Microseconds since the epoch, or null for a text that is no RFC 3339
// time (digits beyond the sixth of the fraction are dropped, as the
// service drops them).
export function toMicros(value: string): number | null {
  const m = RFC3339.exec(value);
  if (!m) return null;
  const seconds = Date.parse(`${m[1]}${m[3]}`);
  if (Number.isNaN(seconds)) return null;
  const fraction = Number((m[2] ?? '').slice(0, 6).padEnd(6, '0'));
  return seconds * 1000 + fraction;
}

// RFC 3339 in UTC with all six digits of the fraction, which the service
// reads back to the microsecond.
export function fromMicros(micros: number): string {
  const fraction = ((micros % 1_000_000) + 1_000_000) % 1_000_000;
  const seconds = (micros - fraction) / 1_000_000;
  return `${new Date(seconds * 1000).toISOString().slice(0, 19)}.${String(fraction).padStart(6, '0')}Z`;
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

// The start of a calendar day (YYYY-MM-DD) in the browser's time zone, in
// microseconds; null for anything that is no date of the calendar.
export function localDayStartMicros(day: string, addDays = 0): number | null {
  const m = DAY.exec(day);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(y, mo - 1, d);
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return new Date(y, mo - 1, d + addDays).getTime() * 1000;
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

// Day first, as the page's language writes it ("04.01.2027 18:49:30" in
// Turkish, "04/01/2027 18:49:30" in English), in the browser's time zone;
// with milliseconds where two entries of one second must be told apart.
export function formatTimestamp(value: string | undefined, language: string, { millis = false } = {}): string {
  const micros = value ? toMicros(value) : null;
  if (micros === null) return value ?? '';
  const date = new Date(Math.floor(micros / 1000));
  const sep = language === 'en' ? '/' : '.';
  const day = `${pad(date.getDate())}${sep}${pad(date.getMonth() + 1)}${sep}${date.getFullYear()}`;
  const time = `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
  return `${day} ${time}${millis ? `.${pad(date.getMilliseconds(), 3)}` : ''}`;
}
