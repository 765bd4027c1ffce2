import { useTranslation } from 'react-i18next';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { PageLoader } from '@/components/PageLoader';
import { useCustomers } from '@/lib/api/get-customers';
import { useOrder } from '../api/get-order';
import { OrderEntry } from './OrderEntry';

// A stored order on the same grid; once it is saved the page starts again
// from what the service stored.
export function EditOrderPage({ id }: { id: string }) {
  const { t } = useTranslation();
  const order = useOrder(id);
  // The grid needs the customers too: asked for beside the order, not after it.
  useCustomers();
  if (order.isPending) return <PageLoader />;
  if (order.isError)
    return (
      <>
        <PageHeader title={t('entry.openTitle')} />
        <ErrorAlert error={order.error} title={t('entry.loadFailed')} />
      </>
    );
  return <OrderEntry key={order.dataUpdatedAt} stored={order.data} />;
}
