import { useEffect, useRef } from 'react';

// The moment a page first shows its data, as a performance mark: the page
// timing benchmark reads it (startTime counts from the navigation), and the
// browser's own performance panel shows it beside the network requests.
export const FIRST_ROW_MARK = 'first-data-row';

// Marks FIRST_ROW_MARK, with the page's name as its detail, the first time
// `ready` is painted in this mount of the page; a refetch later is not the
// page's first paint.
export function useFirstRowMark(page: string, ready: boolean) {
  const marked = useRef(false);
  useEffect(() => {
    if (!ready || marked.current) return;
    // The first callback runs before the frame with `ready` is painted; the
    // second one after it.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        marked.current = true;
        performance.mark(FIRST_ROW_MARK, { detail: page });
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [page, ready]);
}
