import type { Notice } from './notice';

/** A section's notice; its text is always drawn as text. */
export function HardwareNotice({ notice }: { notice: Notice | null }) {
  if (notice == null) return null;
  return (
    <p className={`hardware-notice ${notice.tone}`} role={notice.tone === 'error' ? 'alert' : 'status'}>
      {notice.text}
    </p>
  );
}
