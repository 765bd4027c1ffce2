import { Navigate, useLocation, useSearchParams } from 'react-router';
import { paths, safeRedirect } from '@/config/paths';
import { FirstChangePage } from '@/features/auth/components/FirstChangePage';
import { LoginPage } from '@/features/auth/components/LoginPage';
import { ResetPasswordPage } from '@/features/auth/components/ResetPasswordPage';
import { useClaims } from '@/lib/auth/use-session';

export function LoginRoute() {
  const claims = useClaims();
  const [params] = useSearchParams();
  if (claims && !claims.forcePasswordChange) return <Navigate to={safeRedirect(params.get('redirectTo'))} replace />;
  return <LoginPage />;
}

// The first change needs the token of the login that asked for it.
export function FirstChangeRoute() {
  const claims = useClaims();
  const location = useLocation();
  if (!claims) return <Navigate to={paths.auth.login.getHref(location.pathname + location.search)} replace />;
  return <FirstChangePage />;
}

export function ResetPasswordRoute() {
  return <ResetPasswordPage />;
}
