import { lazy, Suspense, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { wikiClient } from "./wikiClient";
import "./first-screen.css";

// The editor and its libraries load only once a page is opened.
const PageViews = lazy(() => import("./views/PageViews"));

/** The fields of a page record that this screen shows. */
export interface PageSummary {
  id: string;
  title: string;
}

type Loaded<T> =
  | { state: "loading" }
  | { state: "ready"; value: T }
  | { state: "failed"; error: string };

function useLoaded<T>(load: () => Promise<T>): Loaded<T> {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: "loading" });
  useEffect(() => {
    // A reply that arrives after unmount must not touch state.
    let live = true;
    load().then(
      (value) => live && setLoaded({ state: "ready", value }),
      (error: unknown) => live && setLoaded({ state: "failed", error: String(error) }),
    );
    return () => {
      live = false;
    };
  }, [load]);
  return loaded;
}

function LoadError({ error, testId }: { error: string; testId: string }) {
  const { t } = useTranslation();
  return (
    <p className="wiki-error" role="alert" data-testid={testId}>
      {t("wiki.errors.loadWiki", { error })}
    </p>
  );
}

export function FirstScreen() {
  const root = useLoaded<string>(wikiClient.root);
  const pages = useLoaded<PageSummary[]>(wikiClient.listPages);
  const [openPage, setOpenPage] = useState<string | null>(null);

  return (
    <main className="wiki-first-screen">
      <h1>DiduRaziv</h1>
      {root.state === "ready" && (
        <p className="wiki-root" data-testid="wiki-root">
          {root.value}
        </p>
      )}
      {root.state === "failed" && <LoadError error={root.error} testId="wiki-root-error" />}
      {pages.state === "ready" && (
        <ul className="wiki-page-list" data-testid="wiki-page-list">
          {pages.value.map((page) => (
            <li key={page.id} data-page-id={page.id}>
              <button type="button" className="wiki-page-open" onClick={() => setOpenPage(page.id)}>
                <span className="wiki-page-title">{page.title}</span>
                <span className="wiki-page-id">{page.id}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {pages.state === "failed" && (
        <LoadError error={pages.error} testId="wiki-page-list-error" />
      )}
      {openPage !== null && (
        <Suspense fallback={null}>
          <PageViews pageId={openPage} wikiRoot={root.state === "ready" ? root.value : ""} />
        </Suspense>
      )}
    </main>
  );
}
