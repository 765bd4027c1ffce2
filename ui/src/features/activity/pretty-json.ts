// A change image as the log keeps it (JSON text inside the answer), laid
// out to be read; text that is not JSON is shown as it came.
export function prettyJson(text: string): string {
  if (!text.trim()) return '';
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}
