import { useLayoutEffect, useRef, useState } from 'react';

// A scrolling region that fills the window below its top, so that a long
// table scrolls in it with its header kept in view while the controls above
// stay put and the page itself does not scroll.
export function useFillHeight() {
  const ref = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState<number>(400);
  useLayoutEffect(() => {
    const fit = () => {
      const top = ref.current?.getBoundingClientRect().top ?? 0;
      setHeight(Math.max(200, window.innerHeight - top - 16));
    };
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, []);
  return { ref, height };
}
