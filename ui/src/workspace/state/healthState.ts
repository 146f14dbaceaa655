// The back end's health report and the wiki's counts.
import type { WikiHealthReport, WikiStats } from "../../wikiClient";
import { definePart } from "./part";

export interface HealthState {
  health: WikiHealthReport | null;
  stats: WikiStats | null;
}

export const healthState = definePart("health", (): HealthState => ({ health: null, stats: null }));

export const useHealthStatePart = healthState.useStore;
export const useHealthState = healthState.useFields;
