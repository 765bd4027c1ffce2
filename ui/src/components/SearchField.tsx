import { Kbd, Loader, TextInput } from '@mantine/core';
import { useDebouncedValue, useHotkeys } from '@mantine/hooks';
import { useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router';

// The search of a list page, kept in the address (?search=) so that a
// reload or a shared link shows the same rows: the text as typed, and the
// search once typing pauses, which is what is sent or filtered by.
export function useAddressSearch() {
  const [params, setParams] = useSearchParams();
  const [typed, setTyped] = useState(params.get('search') ?? '');
  const [search] = useDebouncedValue(typed.trim(), 300);
  useEffect(() => {
    setParams(search ? { search } : {}, { replace: true });
  }, [search, setParams]);
  return { typed, setTyped, search };
}

interface SearchFieldProps {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  // A search under way on the service.
  busy?: boolean;
}

// A list page's search field: / comes back to it from anywhere on the
// page, Escape empties it.
export function SearchField({ label, placeholder, value, onChange, busy = false }: SearchFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  useHotkeys([['/', () => input.current?.focus()]]);
  return (
    <TextInput
      ref={input}
      size="xs"
      w={420}
      type="search"
      label={label}
      placeholder={placeholder}
      value={value}
      onChange={(e) => onChange(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Escape') onChange('');
      }}
      rightSection={busy ? <Loader size={12} /> : <Kbd size="xs">/</Kbd>}
      autoFocus
    />
  );
}
