// The block inspector at the top of the right column: backlinks, identity,
// properties and provenance of the selected block, the copy of its block
// reference and a small editor for one property.
import { Copy } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { Shell } from "../shell";
import type { Backlink, WikiClient } from "../wikiClient";
import { flattenOutline } from "../workspace/outline";
import { useBannersPart } from "../workspace/state/bannersState";
import { usePageSession, usePageSessionPart } from "../workspace/state/pageSession";
import { useWorkspace } from "../workspace/workspaceContext";
import { onBlockChanged } from "./blockChanges";
import type { ReviewBlock } from "./reviewModel";

export function BlockInspector({ client, shell }: { client: WikiClient; shell: Shell }) {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  const current = useRef(workspace);
  current.current = workspace;
  const session = usePageSessionPart();
  const banners = useBannersPart();
  const { selectedBlockId: selectedId, outline } = usePageSession("selectedBlockId", "outline");

  const [inspected, setInspected] = useState<ReviewBlock | null>(null);
  const [backlinks, setBacklinks] = useState<Backlink[]>([]);
  const [keyInput, setKeyInput] = useState("");
  const [valueInput, setValueInput] = useState("");
  // Each read takes a ticket; only the latest ticket's answer is stored, so a
  // late answer for an earlier selection never replaces the current one.
  const ticket = useRef(0);

  const readSelected = (id: string) => {
    const mine = ++ticket.current;
    setInspected(null);
    Promise.all([client.backlinks(id), client.getBlock(id, false)]).then(
      ([links, block]) => {
        if (mine !== ticket.current) return;
        setBacklinks(links);
        setInspected(block);
      },
      () => {
        if (mine !== ticket.current) return;
        setBacklinks([]);
        setInspected(null);
      },
    );
  };

  /** Reads the block again after a change, keeping what is shown on failure. */
  const rereadBlock = async (id: string) => {
    // A selection read started meanwhile is newer and wins.
    const seen = ticket.current;
    try {
      const block = await client.getBlock(id, false);
      if (seen === ticket.current && session.get().selectedBlockId === id) setInspected(block);
    } catch {
      // The outline's copy stays shown.
    }
  };

  useEffect(() => {
    if (selectedId === null) {
      ++ticket.current;
      setBacklinks([]);
      setInspected(null);
      return;
    }
    readSelected(selectedId);
  }, [selectedId]);

  useEffect(
    () =>
      onBlockChanged((id) => {
        if (id === session.get().selectedBlockId) void rereadBlock(id);
      }),
    [],
  );

  const outlineBlock = useMemo(
    () => flattenOutline(outline).find((block) => block.id === selectedId) ?? null,
    [outline, selectedId],
  );
  const block: ReviewBlock | null =
    inspected !== null && inspected.id === selectedId ? inspected : outlineBlock;

  const saveBlockProperty = async () => {
    const id = session.get().selectedBlockId;
    const key = keyInput.trim();
    if (id === null || key === "") return;
    if (session.get().dirty) {
      banners.setErrorMessage(t("wiki.errors.saveBeforeProperties"));
      return;
    }
    const value = valueInput.trim();
    try {
      await client.setProperty(id, key, value === "" ? undefined : value);
    } catch (error) {
      current.current.fail("wiki.errors.saveProperty", error);
      return;
    }
    const page = session.get().selectedPage;
    if (page !== null) {
      await current.current.loadPage(page);
      // Loading a page selects its first block; the edited one stays selected.
      session.setSelectedBlockId(id);
    }
    await rereadBlock(id);
    setKeyInput("");
    setValueInput("");
  };

  const copyBlockReference = () => {
    if (selectedId === null) return;
    shell.writeClipboardText(`((${selectedId}))`).catch((error) => workspace.fail("wiki.errors.copyBlockRef", error));
  };

  const properties = block?.properties ?? [];
  const meta = block?.meta ?? null;
  const line = block?.src_line ? String(block.src_line) : "-";

  return (
    <div className="wiki-block-inspector" data-testid="wiki-block-inspector">
      <section>
        <h3 className="wiki-inspector-heading">{t("wiki.backlinks")}</h3>
        {backlinks.length === 0 ? (
          <p className="wiki-inspector-empty">{t("wiki.noBacklinks")}</p>
        ) : (
          backlinks.map((link, k) => (
            <button
              type="button"
              key={`${link.src_block.id}-${k}`}
              className="wiki-inspector-backlink"
              data-testid="wiki-inspector-backlink"
              onClick={() => void workspace.openBlock(link.src_block.page_id, link.src_block.id)}
            >
              <span className="font-semibold">{link.page_title || link.src_block.page_id}</span>
              <span className="text-tavo-muted">{link.raw_text}</span>
            </button>
          ))
        )}
      </section>

      <section>
        <div className="wiki-inspector-heading-row">
          <h3 className="wiki-inspector-heading">{t("wiki.properties")}</h3>
          <button
            type="button"
            data-testid="wiki-copy-block-ref"
            title={t("wiki.copyBlockReference")}
            aria-label={t("wiki.copyBlockReference")}
            disabled={selectedId === null}
            onClick={copyBlockReference}
          >
            <Copy size={13} />
          </button>
        </div>
        {block === null ? (
          <p className="wiki-inspector-empty">{t("wiki.clickBlockToInspect")}</p>
        ) : (
          <dl className="wiki-inspector-rows" data-testid="wiki-inspector-identity">
            <dt>id</dt>
            <dd>
              <button type="button" className="wiki-inspector-id font-mono" data-testid="wiki-inspector-id" onClick={() => session.setSelectedBlockId(block.id)}>
                {block.id}
              </button>
            </dd>
            <dt>{t("wiki.kind")}</dt>
            <dd>{block.kind}</dd>
            <dt>{t("wiki.line")}</dt>
            <dd>{line}</dd>
            <dt>{t("wiki.refs")}</dt>
            <dd>{block.refs?.length ?? 0}</dd>
          </dl>
        )}
        {block !== null && (
          <>
            <h4 className="wiki-inspector-subheading">{t("wiki.customProperties")}</h4>
            {properties.length === 0 ? (
              <p className="wiki-inspector-empty">{t("wiki.noCustomProperties")}</p>
            ) : (
              <dl className="wiki-inspector-rows" data-testid="wiki-inspector-properties">
                {properties.map(([key, value], k) => (
                  <PropertyRow key={`${key}-${k}`} name={key} value={value} />
                ))}
              </dl>
            )}
            {meta !== null && (
              <dl className="wiki-inspector-rows" data-testid="wiki-inspector-provenance">
                <PropertyRow name={t("wiki.verificationLabel")} value={meta.verification ?? "unreviewed"} />
                <PropertyRow name={t("wiki.sourceLabel")} value={meta.source ?? ""} />
                {typeof meta.confidence === "number" && (
                  <PropertyRow name={t("wiki.confidence")} value={`${Math.round(meta.confidence * 100)}%`} />
                )}
              </dl>
            )}
          </>
        )}
        <div className="wiki-inspector-editor">
          <input
            data-testid="wiki-inspector-property-key"
            value={keyInput}
            placeholder={t("wiki.propertyKey")}
            disabled={selectedId === null}
            onChange={(event) => setKeyInput(event.target.value)}
          />
          <input
            data-testid="wiki-inspector-property-value"
            value={valueInput}
            placeholder={t("wiki.propertyValueEmptyDeletes")}
            disabled={selectedId === null}
            onChange={(event) => setValueInput(event.target.value)}
          />
          <button
            type="button"
            data-testid="wiki-inspector-save-property"
            disabled={selectedId === null || keyInput.trim() === ""}
            onClick={() => void saveBlockProperty()}
          >
            {t("wiki.saveProperty")}
          </button>
        </div>
      </section>
    </div>
  );
}

function PropertyRow({ name, value }: { name: string; value: string }) {
  return (
    <>
      <dt className="font-mono">{name}</dt>
      <dd>{String(value)}</dd>
    </>
  );
}
