import { AppShell, Burger, Group, Menu, NavLink, ScrollArea, Stack, Text, UnstyledButton } from '@mantine/core';
import { useDisclosure } from '@mantine/hooks';
import { useTranslation } from 'react-i18next';
import { Link, Outlet, useLocation, useNavigate } from 'react-router';
import { paths } from '@/config/paths';
import { LANGUAGES, setLanguage } from '@/lib/i18n';
import { useClaims, usePermissions } from '@/lib/auth/use-session';
import { useLogout } from '@/features/auth/api/logout';
import { navigation } from '../navigation';

function UserMenu() {
  const { t, i18n } = useTranslation();
  const claims = useClaims();
  const navigate = useNavigate();
  const logout = useLogout({ onDone: () => navigate(paths.auth.login.getHref(), { replace: true }) });
  return (
    <Menu position="bottom-end" width={220} withinPortal>
      <Menu.Target>
        <UnstyledButton aria-label={`${t('user.menu')}: ${claims?.username ?? ''}`}>
          <Text size="sm" fw={600} c="white">
            {claims?.username}
          </Text>
        </UnstyledButton>
      </Menu.Target>
      <Menu.Dropdown>
        <Menu.Label>{t('user.role', { role: claims?.roleCode ?? '' })}</Menu.Label>
        <Menu.Divider />
        <Menu.Label>{t('user.language')}</Menu.Label>
        {LANGUAGES.map((lng) => (
          <Menu.Item key={lng} onClick={() => setLanguage(lng)} aria-current={i18n.language === lng ? 'true' : undefined}
            fw={i18n.language === lng ? 700 : 400}>
            {t(`lang.${lng}`)}
          </Menu.Item>
        ))}
        <Menu.Divider />
        <Menu.Item color="red.8" onClick={() => logout.mutate()} disabled={logout.isPending}>
          {t('user.logout')}
        </Menu.Item>
      </Menu.Dropdown>
    </Menu>
  );
}

function Navigation({ onNavigate }: { onNavigate: () => void }) {
  const { t } = useTranslation();
  const { can, ready } = usePermissions();
  const location = useLocation();
  const groups = navigation
    .map((group) => ({ ...group, entries: group.entries.filter((e) => can(e.permission)) }))
    .filter((group) => group.entries.length > 0);
  return (
    <nav aria-label={t('nav.main')}>
      <NavLink
        component={Link}
        to={paths.home.getHref()}
        label={t('nav.home')}
        active={location.pathname === '/'}
        variant="filled"
        aria-current={location.pathname === '/' ? 'page' : undefined}
        onClick={onNavigate}
      />
      {ready
        ? groups.map((group) => (
            <Stack key={group.labelKey} gap={0} mt="sm">
              <Text size="xs" fw={700} c="gray.7" tt="uppercase" px="sm" mb={2}>
                {t(group.labelKey)}
              </Text>
              {group.entries.map((entry) => (
                <NavLink
                  key={entry.href}
                  component={Link}
                  to={entry.href}
                  label={t(entry.labelKey)}
                  active={location.pathname === entry.href}
                  variant="filled"
                  aria-current={location.pathname === entry.href ? 'page' : undefined}
                  onClick={onNavigate}
                />
              ))}
            </Stack>
          ))
        : null}
    </nav>
  );
}

export function AppLayout() {
  const { t } = useTranslation();
  const [opened, { toggle, close }] = useDisclosure();
  return (
    <AppShell header={{ height: 44 }} navbar={{ width: 220, breakpoint: 'sm', collapsed: { mobile: !opened } }} padding="sm">
      <a href="#main" className="skip-link">
        {t('app.skipToContent')}
      </a>
      <AppShell.Header bg="blue.9">
        <Group h="100%" px="sm" justify="space-between">
          <Group gap="xs">
            <Burger opened={opened} onClick={toggle} hiddenFrom="sm" size="sm" color="white" aria-label={t('app.toggleNav')} />
            <Text fw={700} c="white">
              {t('app.name')}
            </Text>
            <Text size="xs" c="blue.1">
              {t('app.tagline')}
            </Text>
          </Group>
          <UserMenu />
        </Group>
      </AppShell.Header>
      <AppShell.Navbar p="xs">
        <AppShell.Section grow component={ScrollArea}>
          <Navigation onNavigate={close} />
        </AppShell.Section>
      </AppShell.Navbar>
      <AppShell.Main id="main">
        <Outlet />
      </AppShell.Main>
    </AppShell>
  );
}
