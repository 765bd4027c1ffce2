import { OrderEntry } from './OrderEntry';

// A new order on the colour × size grid.
export function NewOrderPage() {
  return <OrderEntry stored={null} />;
}
