// The error and notice banners, and the one shared dialog with its input.
import type { DialogRequest } from "../SharedDialog";
import { definePart } from "./part";

export interface BannersState {
  errorMessage: string | null;
  notice: string | null;
  dialog: DialogRequest | null;
  dialogInput: string;
}

export const bannersState = definePart(
  "banners",
  (): BannersState => ({ errorMessage: null, notice: null, dialog: null, dialogInput: "" }),
);

export const useBannersPart = bannersState.useStore;
export const useBanners = bannersState.useFields;
