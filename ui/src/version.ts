// The application's version: ui/package.json holds it, the same number the
// window shell is configured with.
import { version } from "../package.json";

export const APP_VERSION: string = version;
