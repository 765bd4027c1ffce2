// The permission pairs of the administration routes (their x-permission in
// the API description), for the buttons that call them.
export const ADMIN_PERMISSIONS = {
  listUsers: { module: 'user', action: 'view' },
  createUser: { module: 'user', action: 'insert' },
  editUser: { module: 'user', action: 'update' },
  // The market re-read is the administrator's route.
  syncMarkets: { module: 'admin', action: 'user.update' },
} as const;
