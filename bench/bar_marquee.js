// The plain marquee of a bar page: evaluated in a loaded bar page, it
// returns a copy of the page with the same lines, items and copies, but
// without its scripts, without the strips' fades, and with each line's track
// moved by a plain CSS transform animation (one group per cycle at 70 px/s,
// the bench's speed). Both page benchmarks use it as the baseline that a
// compositor runs without any help from the page.
//
// With stepped (pixels per step and steps a second), the copy instead moves
// every track by that many whole pixels that many times a second, by the
// least script that can (a timer, then an animation frame, as the bar
// page's clock does): the bar page's own drawing at its own pace, with
// nothing of the page around it.
function tickwellBarMarquee(stepped) {
  const SPEED = 70;
  const live = document.querySelectorAll(".line");
  const copy = document.documentElement.cloneNode(true);
  for (const s of copy.querySelectorAll("script")) s.remove();
  let css = "";
  copy.querySelectorAll(".line").forEach((line, i) => {
    const group = live[i]?.querySelector(".group");
    const width = Math.round(group ? group.getBoundingClientRect().width : 0);
    line.querySelector(".strip")?.classList.remove("fade-l", "fade-r");
    const track = line.querySelector(".track");
    if (!track || width <= 0) return;
    track.style.transform = "";
    if (stepped) {
      track.dataset.cycle = String(width);
      return;
    }
    track.style.animation = `tw-marquee-${i} ${(width / SPEED) * 1000}ms linear infinite`;
    css += `@keyframes tw-marquee-${i} { from { transform: translateX(0) } to { transform: translateX(-${width}px) } }\n`;
  });
  if (stepped) {
    const script = document.createElement("script");
    script.textContent = `(() => {
      const tracks = [...document.querySelectorAll(".track[data-cycle]")];
      const px = ${Number(stepped.px)}, every = 1000 / ${Number(stepped.steps)};
      const start = performance.now();
      const step = () => {
        const n = Math.floor((performance.now() - start) / every);
        for (const t of tracks) t.style.transform = "translateX(" + -((n * px) % Number(t.dataset.cycle)) + "px)";
        setTimeout(() => requestAnimationFrame(step), (n + 1) * every - (performance.now() - start));
      };
      requestAnimationFrame(step);
    })();`;
    copy.querySelector("body").append(script);
  }
  const style = document.createElement("style");
  style.textContent = css;
  copy.querySelector("head").append(style);
  return "<!doctype html>\n" + copy.outerHTML;
}
