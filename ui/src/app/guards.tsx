import type { ReactNode } from 'react';
import { Navigate, Outlet, useLocation } from 'react-router';
import { PageLoader } from '@/components/PageLoader';
import { Refusal } from '@/components/Refusal';
import { paths } from '@/config/paths';
import { session } from '@/lib/api/client';
import type { Permission } from '@/lib/auth/permissions';
import { useClaims, usePermissions } from '@/lib/auth/use-session';

// The application behind sign-in; a temporary password is changed first.
export function RequireSession() {
  const claims = useClaims();
  const location = useLocation();
  const here = location.pathname + location.search;
  if (!claims) return <Navigate to={paths.auth.login.getHref(session.signedOutByUser ? null : here)} replace />;
  if (claims.forcePasswordChange) return <Navigate to={paths.auth.firstChange.getHref(here)} replace />;
  return <Outlet />;
}

// A page the user's permissions must allow; otherwise the refusal.
export function RequirePermission({ permission, children }: { permission: Permission; children: ReactNode }) {
  const { ready, can } = usePermissions();
  if (!ready) return <PageLoader />;
  return can(permission) ? <>{children}</> : <Refusal />;
}
