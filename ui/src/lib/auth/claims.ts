// What the access token says about its holder. The service signs the token;
// the page only reads it to decide what to show (every call is checked by
// the service all the same).
export interface Claims {
  id: number;
  username: string;
  roleCode: string;
  forcePasswordChange: boolean;
  expiresAt: number | null;
}

function base64UrlDecode(part: string): string {
  const base64 = part.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(part.length / 4) * 4, '=');
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

export function readClaims(token: string | null): Claims | null {
  if (!token) return null;
  const payload = token.split('.')[1];
  if (!payload) return null;
  try {
    const raw = JSON.parse(base64UrlDecode(payload)) as Record<string, unknown>;
    return {
      id: typeof raw.id === 'number' ? raw.id : 0,
      username: typeof raw.username === 'string' ? raw.username : '',
      roleCode: typeof raw.role_code === 'string' ? raw.role_code : '',
      forcePasswordChange: raw.force_password_change === true,
      expiresAt: typeof raw.exp === 'number' ? raw.exp : null,
    };
  } catch {
    return null;
  }
}

// The role the service keeps its administrator-only actions for.
export function isAdministrator(claims: Claims | null): boolean {
  return claims?.roleCode.trim().toLowerCase() === 'admin';
}
