import { List, Text, ThemeIcon, VisuallyHidden } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { PASSWORD_RULES, passwordRules } from '../password-rules';

// Which rules the password being typed meets, updated on every key.
export function PasswordRulesList({ password, id }: { password: string; id: string }) {
  const { t } = useTranslation();
  const met = passwordRules(password);
  return (
    <div id={id}>
      <Text size="xs" fw={600} c="gray.8">
        {t('rules.title')}
      </Text>
      <List size="xs" spacing={2} center aria-live="polite">
        {PASSWORD_RULES.map((rule) => (
          <List.Item
            key={rule}
            data-rule={rule}
            data-met={met[rule]}
            icon={
              <ThemeIcon size={14} radius="xl" color={met[rule] ? 'teal.8' : 'gray.6'} aria-hidden>
                <Text size="9px" c="white" lh={1}>
                  {met[rule] ? '✓' : '•'}
                </Text>
              </ThemeIcon>
            }
          >
            <Text span size="xs" c={met[rule] ? 'teal.9' : 'gray.8'}>
              {t(`rules.${rule}`)}
            </Text>
            <VisuallyHidden> ({met[rule] ? t('rules.met') : t('rules.unmet')})</VisuallyHidden>
          </List.Item>
        ))}
      </List>
    </div>
  );
}
