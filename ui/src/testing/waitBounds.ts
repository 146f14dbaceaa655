// The unit tests wait for what they look for up to the bound of the test
// itself. On a loaded machine the first render in a file (the editor, the
// sanitiser, the highlighter) can take seconds, and testing-library's own 1 s
// bound would fail a test whose condition holds a moment later. The bound is
// stretched by the same DIDURAZIV_TEST_TIME_SCALE as the browser flows.
import { configure } from "@testing-library/react";
import { scaledMs } from "../../e2e/time";

configure({ asyncUtilTimeout: scaledMs(20_000) });
