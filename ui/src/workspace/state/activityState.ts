// What is running: a page command, a save, an index sync or a full reindex.
import { definePart } from "./part";

export interface ActivityState {
  busy: boolean;
  saving: boolean;
  syncing: boolean;
  reindexing: boolean;
}

export const activityState = definePart(
  "activity",
  (): ActivityState => ({ busy: false, saving: false, syncing: false, reindexing: false }),
);

export const useActivityPart = activityState.useStore;
export const useActivity = activityState.useFields;
