import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import manifest from "../../package.json";
import { APP_VERSION } from "../version";
import { componentLicenses } from "./componentLicenses";

const dependencies: Record<string, string> = manifest.dependencies;

describe("the About dialog's facts", () => {
  it("names only npm packages the bundle ships, at their locked versions", () => {
    for (const row of componentLicenses.filter((r) => r.packages)) {
      const versions = row.version.split(" / ");
      row.packages!.forEach((name, i) => {
        expect(dependencies[name], `${row.name}: ${name}`).toBe(versions[Math.min(i, versions.length - 1)]);
      });
    }
  });

  it("names every npm package the bundle ships", () => {
    const named = new Set(componentLicenses.flatMap((r) => r.packages ?? []));
    expect(Object.keys(dependencies).filter((name) => !named.has(name))).toEqual([]);
  });

  it("shows the version the window shell is configured with", () => {
    const config = readFileSync(
      path.resolve(__dirname, "../../../desktop/shell/include/desktop/shell/app_config.h"),
      "utf8",
    );
    expect(config).toContain(`kVersion = "${APP_VERSION}"`);
    expect(APP_VERSION).toBe("1.0.0");
  });
});
