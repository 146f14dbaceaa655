// The error and notice banners under the header, and the shared dialog.
import { useTranslation } from "react-i18next";
import { SharedDialog } from "./SharedDialog";
import { useBanners, useBannersPart } from "./state/bannersState";
import type { PageLifecycle } from "./usePageLifecycle";

export function Banners({ page }: { page: PageLifecycle }) {
  const { t } = useTranslation();
  const banners = useBannersPart();
  const { errorMessage, notice } = useBanners("errorMessage", "notice");
  return (
    <>
      {errorMessage !== null && (
        <div className="wiki-banner wiki-banner-error" role="alert" data-testid="wiki-error-banner">
          <span data-testid="wiki-error-message">{errorMessage}</span>
          <button type="button" onClick={() => banners.setErrorMessage(null)}>
            {t("wiki.dismiss")}
          </button>
        </div>
      )}
      {notice !== null && (
        <div className="wiki-banner wiki-banner-notice" role="status" data-testid="wiki-notice-banner">
          <span data-testid="wiki-notice-message">{notice}</span>
          <button type="button" onClick={page.clearNotice}>
            {t("wiki.dismiss")}
          </button>
        </div>
      )}
    </>
  );
}

export function DialogArea({ page }: { page: PageLifecycle }) {
  const banners = useBannersPart();
  const { dialog, dialogInput } = useBanners("dialog", "dialogInput");
  if (dialog === null) return null;
  return <SharedDialog request={dialog} input={dialogInput} onInput={banners.setDialogInput} onAnswer={page.answerDialog} />;
}
