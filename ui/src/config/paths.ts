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
