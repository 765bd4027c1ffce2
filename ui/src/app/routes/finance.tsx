import { CustomersPage } from '@/features/finance/components/CustomersPage';
import { StatementsPage } from '@/features/finance/components/StatementsPage';
import { RequirePermission } from '../guards';
import { pagePermissions } from '../navigation';

export function CustomersRoute() {
  return (
    <RequirePermission permission={pagePermissions.financeCustomers}>
      <CustomersPage />
    </RequirePermission>
  );
}

export function StatementsRoute() {
  return (
    <RequirePermission permission={pagePermissions.financeStatements}>
      <StatementsPage />
    </RequirePermission>
  );
}
