import { paths } from '@/config/paths';
import type { Permission } from '@/lib/auth/permissions';

// Each page with the permission of the routes it calls (their x-permission
// in the API description); the menu and the page guard both read it.
export const pagePermissions = {
  ordersList: { module: 'order', action: 'view' },
  newOrder: { module: 'order', action: 'insert' },
  editOrder: { module: 'order', action: 'view' },
  // The close-ready list and the closing itself are both order:update.
  closeReady: { module: 'order', action: 'update' },
  // The account and customer lists are both customer:view.
  financeCustomers: { module: 'customer', action: 'view' },
  // The statement, its invoice lines and today's rates are finance:view.
  // Its account picker reads the account list (customer:view); without
  // that the picker says so, and a statement link still opens.
  financeStatements: { module: 'finance', action: 'view' },
  users: { module: 'user', action: 'view' },
  newUser: { module: 'user', action: 'insert' },
  // Reading one user is user:update, as saving it is.
  user: { module: 'user', action: 'update' },
  activity: { module: 'user', action: 'view' },
  // Every route of the roles page (grants, role-in-department grants, the
  // role's departments and markets) is user:update.
  roles: { module: 'user', action: 'update' },
  testMail: { module: 'user', action: 'insert' },
} as const satisfies Record<string, Permission>;

export interface NavEntry {
  labelKey: string;
  href: string;
  permission: Permission;
}

export interface NavGroup {
  labelKey: string;
  entries: NavEntry[];
}

export const navigation: NavGroup[] = [
  {
    labelKey: 'nav.orders',
    entries: [
      { labelKey: 'nav.newOrder', href: paths.orders.create.getHref(), permission: pagePermissions.newOrder },
      { labelKey: 'nav.ordersList', href: paths.orders.list.getHref(), permission: pagePermissions.ordersList },
      { labelKey: 'nav.closeReady', href: paths.orders.closeReady.getHref(), permission: pagePermissions.closeReady },
    ],
  },
  {
    labelKey: 'finance.nav.group',
    entries: [
      { labelKey: 'finance.nav.customers', href: paths.finance.customers.getHref(), permission: pagePermissions.financeCustomers },
      { labelKey: 'finance.nav.statements', href: paths.finance.statements.getHref(), permission: pagePermissions.financeStatements },
    ],
  },
  {
    labelKey: 'nav.admin',
    entries: [
      { labelKey: 'nav.users', href: paths.admin.users.getHref(), permission: pagePermissions.users },
      { labelKey: 'nav.activity', href: paths.admin.activity.getHref(), permission: pagePermissions.activity },
      { labelKey: 'nav.roles', href: paths.admin.roles.getHref(), permission: pagePermissions.roles },
      { labelKey: 'nav.testMail', href: paths.admin.testMail.getHref(), permission: pagePermissions.testMail },
    ],
  },
];
