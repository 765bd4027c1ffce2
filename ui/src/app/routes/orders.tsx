import { OrdersListPage } from '@/features/orders/components/OrdersListPage';
import { NewOrderPage } from '@/features/orders/components/NewOrderPage';
import { EditOrderPage } from '@/features/orders/components/EditOrderPage';
import { CloseReadyPage } from '@/features/orders/components/CloseReadyPage';
import { useParams } from 'react-router';
import { RequirePermission } from '../guards';
import { pagePermissions } from '../navigation';

export function OrdersListRoute() {
  return (
    <RequirePermission permission={pagePermissions.ordersList}>
      <OrdersListPage />
    </RequirePermission>
  );
}

export function NewOrderRoute() {
  return (
    <RequirePermission permission={pagePermissions.newOrder}>
      <NewOrderPage />
    </RequirePermission>
  );
}

export function EditOrderRoute() {
  const { id = '' } = useParams();
  return (
    <RequirePermission permission={pagePermissions.editOrder}>
      <EditOrderPage id={id} />
    </RequirePermission>
  );
}

export function CloseReadyRoute() {
  return (
    <RequirePermission permission={pagePermissions.closeReady}>
      <CloseReadyPage />
    </RequirePermission>
  );
}
