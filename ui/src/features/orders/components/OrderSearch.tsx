import { Kbd, Loader, TextInput } from '@mantine/core';
import { useDebouncedValue, useHotkeys } from '@mantine/hooks';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';

// The search of an order list: typed text, sent once typing pauses, kept in
// the address so that a reload or a shared link shows the same rows.
export function useOrderSearch() {
  const [params, setParams] = useSearchParams();
  const [typed, setTyped] = useState(params.get('search') ?? '');
  const [search] = useDebouncedValue(typed.trim(), 300);
  useEffect(() => {
    setParams(search ? { search } : {}, { replace: true });
  }, [search, setParams]);
  return { typed, setTyped, search };
}

// Its field: / comes back to it from anywhere on the page, Escape empties it.
export function OrderSearchInput({ typed, setTyped, busy }: { typed: string; setTyped: (value: string) => void; busy: boolean }) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  useHotkeys([['/', () => input.current?.focus()]]);
  return (
    <TextInput
      ref={input}
      size="xs"
      w={420}
      type="search"
      label={t('orders.search')}
      placeholder={t('orders.searchPlaceholder')}
      value={typed}
      onChange={(e) => setTyped(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Escape') setTyped('');
      }}
      rightSection={busy ? <Loader size={12} /> : <Kbd size="xs">/</Kbd>}
      autoFocus
    />
  );
}
