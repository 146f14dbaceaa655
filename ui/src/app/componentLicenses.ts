// The outside components the application is built from, as the About dialog
// lists them. Window and back-end rows name the Debian 12 packages the
// executable links; the npm rows name what the front end's bundle ships
// (`packages` ties each row to ui/package.json).
export interface ComponentLicense {
  name: string;
  version: string;
  license: string;
  role: string;
  /** The npm packages behind a front-end row, at the version shown. */
  packages?: string[];
}

export const componentLicenses: readonly ComponentLicense[] = Object.freeze([
  { name: "GTK", version: "3.24.38", license: "LGPL-2.1-or-later", role: "Desktop application window" },
  {
    name: "WebKitGTK",
    version: "2.50.6 (API 4.1)",
    license: "LGPL-2.1-or-later AND BSD-2-Clause",
    role: "Web view that renders the interface",
  },
  {
    name: "DiduRaziv page bridge",
    version: "1.0.0",
    license: "DiduRaziv's own code",
    role: "The front end's bridge to the window's commands",
  },
  {
    name: "GtkFileChooserNative (GTK)",
    version: "3.24.38",
    license: "LGPL-2.1-or-later",
    role: "Native file dialogs",
  },
  { name: "GtkClipboard (GTK)", version: "3.24.38", license: "LGPL-2.1-or-later", role: "Clipboard integration" },
  { name: "React", version: "18.3.1", license: "MIT", role: "User interface framework", packages: ["react", "react-dom"] },
  {
    name: "i18next / react-i18next",
    version: "25.10.10 / 16.6.6",
    license: "MIT",
    role: "Internationalization",
    packages: ["i18next", "react-i18next"],
  },
  { name: "lucide-react", version: "0.400.0", license: "ISC", role: "Icons", packages: ["lucide-react"] },
  {
    name: "BlockNote",
    version: "0.41.1",
    license: "MPL-2.0",
    role: "Block editor",
    packages: ["@blocknote/core", "@blocknote/react", "@blocknote/mantine"],
  },
  { name: "Floating UI", version: "0.27.20", license: "MIT", role: "Placing the block editor's side menu", packages: ["@floating-ui/react"] },
  { name: "Tiptap's ProseMirror", version: "3.35.2", license: "MIT", role: "Reading keystrokes back in the block editor", packages: ["@tiptap/pm"] },
  { name: "linkifyjs", version: "4.4.0", license: "MIT", role: "Web addresses typed in the block editor", packages: ["linkifyjs"] },
  {
    name: "Mantine",
    version: "8.3.18",
    license: "MIT",
    role: "The block editor's component kit",
    packages: ["@mantine/core", "@mantine/hooks"],
  },
  {
    name: "unified / remark",
    version: "11.0.5 / 11.0.0",
    license: "MIT",
    role: "Markdown parsing in the browser",
    packages: ["unified", "remark-parse", "remark-stringify"],
  },
  { name: "remark-gfm", version: "4.0.1", license: "MIT", role: "GitHub-flavoured Markdown", packages: ["remark-gfm"] },
  { name: "KaTeX", version: "0.17.0", license: "MIT", role: "Formulas", packages: ["katex"] },
  { name: "highlight.js", version: "11.12.0", license: "BSD-3-Clause", role: "Code highlighting", packages: ["highlight.js"] },
  {
    name: "DOMPurify",
    version: "3.4.15",
    license: "MPL-2.0 OR Apache-2.0",
    role: "HTML sanitising of the read view",
    packages: ["dompurify"],
  },
  { name: "libcurl", version: "7.88.1", license: "curl", role: "OpenAI-compatible HTTP client" },
  { name: "SQLite", version: "3.40.1", license: "Public domain", role: "SQLite storage access" },
  { name: "JSON for Modern C++", version: "3.11.2", license: "MIT", role: "Serialization" },
  { name: "spdlog / {fmt}", version: "1.10.0 / 9.1.0", license: "MIT", role: "Logging" },
]);
