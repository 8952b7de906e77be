// Testing Library's waits (findBy…, waitFor) give up after one second unless
// told otherwise, which a busy machine overruns: a screen whose answer comes
// from the fake ERP over real HTTP may take several seconds to draw on two
// loaded cores. Each wait still ends as soon as what it waits for is there.
import { configure } from '@testing-library/dom';

configure({ asyncUtilTimeout: 30_000 });
