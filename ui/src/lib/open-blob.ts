// A document read through the signed-in client (which carries the bearer
// token; a plain link would not) opens in a tab of its own as a blob. The
// tab is opened by the click itself, before the document is read, so that
// the browser does not take it for an unasked pop-up; it is then pointed at
// the blob, or a new one is opened when there was none.
export function openBlob(blob: Blob, target: Window | null): void {
  const url = URL.createObjectURL(blob);
  if (target) target.location.href = url;
  else window.open(url, '_blank', 'noopener');
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
