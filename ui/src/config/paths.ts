// Every page of the application: its route pattern and the link to it.
export const paths = {
  home: { path: '/', getHref: () => '/' },
  auth: {
    login: {
      path: '/login',
      getHref: (redirectTo?: string | null) =>
        redirectTo && redirectTo !== '/' && !redirectTo.startsWith('/login')
          ? `/login?redirectTo=${encodeURIComponent(redirectTo)}`
          : '/login',
    },
    firstChange: {
      path: '/password-change',
      getHref: (redirectTo?: string | null): string => {
        // Coming back to the first-change page keeps its own target.
        const target = redirectTo?.startsWith('/password-change')
          ? new URLSearchParams(redirectTo.split('?')[1] ?? '').get('redirectTo')
          : redirectTo;
        return target && target !== '/' ? `/password-change?redirectTo=${encodeURIComponent(target)}` : '/password-change';
      },
    },
    reset: { path: '/password-reset/:token', getHref: (token: string) => `/password-reset/${encodeURIComponent(token)}` },
  },
  orders: {
    list: {
      path: '/orders',
      getHref: (search?: string) => (search ? `/orders?search=${encodeURIComponent(search)}` : '/orders'),
    },
    create: { path: '/orders/new', getHref: () => '/orders/new' },
    closeReady: { path: '/orders/close-ready', getHref: () => '/orders/close-ready' },
    edit: { path: '/orders/:id', getHref: (id: string) => `/orders/${encodeURIComponent(id)}` },
  },
  finance: {
    customers: {
      path: '/finance/customers',
      getHref: (list?: string, search?: string) => {
        const query = new URLSearchParams();
        if (list) query.set('list', list);
        if (search) query.set('search', search);
        const text = query.toString();
        return text ? `/finance/customers?${text}` : '/finance/customers';
      },
    },
    // A statement's whole choice is in its address, so that a link shared
    // or bookmarked opens the same statement; the transaction kinds only
    // when not all of them are chosen (an empty kind is written "kind=").
    statements: {
      path: '/finance/statements',
      getHref: (choice?: { account: string; from?: string; to?: string; kinds?: readonly string[] }) => {
        if (!choice) return '/finance/statements';
        const query = new URLSearchParams({ account: choice.account });
        if (choice.from) query.set('from', choice.from);
        if (choice.to) query.set('to', choice.to);
        for (const kind of choice.kinds ?? []) query.append('kind', kind);
        return `/finance/statements?${query}`;
      },
    },
  },
  admin: {
    users: { path: '/admin/users', getHref: () => '/admin/users' },
    newUser: { path: '/admin/users/new', getHref: () => '/admin/users/new' },
    user: { path: '/admin/users/:id', getHref: (id: number) => `/admin/users/${id}` },
    activity: { path: '/admin/activity', getHref: () => '/admin/activity' },
    roles: {
      path: '/admin/roles',
      getHref: (role?: number, tab?: string) => {
        const q = new URLSearchParams();
        if (role !== undefined) q.set('role', String(role));
        if (tab) q.set('tab', tab);
        return q.size ? `/admin/roles?${q}` : '/admin/roles';
      },
    },
    testMail: { path: '/admin/test-mail', getHref: () => '/admin/test-mail' },
  },
} as const;

// A redirect target taken from a query string is followed only when it is
// a path of this application (never another origin).
export function safeRedirect(target: string | null | undefined): string {
  if (!target || !target.startsWith('/') || target.startsWith('//') || target.startsWith('/\\')) return paths.home.getHref();
  return target;
}
