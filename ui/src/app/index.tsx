import { RouterProvider } from 'react-router';
import { AppProvider, wireSession } from './provider';
import { createRouter } from './router';

const router = createRouter();
wireSession(router);

export function App() {
  return (
    <AppProvider>
      <RouterProvider router={router} />
    </AppProvider>
  );
}
