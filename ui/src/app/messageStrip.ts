// The shell's one-line message: errors and the restart notice stay until
// replaced; any other message clears itself after 3 seconds, unless a newer
// one has replaced it by then.
import { useCallback, useEffect, useRef, useState } from "react";
import { shellTexts } from "../i18n/shellTexts";

export const MESSAGE_LIFETIME_MS = 3000;

const sticky = [shellTexts.en.restarting, shellTexts.zh.restarting];

export function isErrorMessage(text: string, errorLabel: string): boolean {
  return text.startsWith(errorLabel) || text.startsWith(shellTexts.en.error);
}

export function useMessage(errorLabel: string) {
  // A serial number, so that the same text set twice gets its own 3 seconds.
  const [message, setMessage] = useState({ text: "", serial: 0 });
  const serial = useRef(0);
  const show = useCallback((text: string) => {
    serial.current += 1;
    setMessage({ text, serial: serial.current });
  }, []);

  const error = isErrorMessage(message.text, errorLabel);
  useEffect(() => {
    if (message.text === "" || error || sticky.includes(message.text)) return;
    const timer = setTimeout(() => setMessage((m) => (m.serial === message.serial ? { ...m, text: "" } : m)), MESSAGE_LIFETIME_MS);
    return () => clearTimeout(timer);
  }, [message, error]);

  return { text: message.text, error, show };
}
