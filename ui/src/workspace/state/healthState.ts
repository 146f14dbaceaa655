// The back end's health report and the wiki's counts.
import type { WikiRecord } from "../../wikiClient";
import { definePart } from "./part";

export interface HealthState {
  health: WikiRecord | null;
  stats: WikiRecord | null;
}

export const healthState = definePart("health", (): HealthState => ({ health: null, stats: null }));

export const useHealthStatePart = healthState.useStore;
export const useHealthState = healthState.useFields;
